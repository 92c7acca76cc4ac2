## Matrices give the same bits whatever the size of the thread team. The same saved inputs are
## transformed in separate octave-cli processes under OMP_NUM_THREADS = 1, 2, 3, the processor
## count and twice it (the runtime reads it when it starts); the results must match each other, and
## each column the transform of that column alone, which always runs on the calling thread, bit for
## bit.

%!test
%! randn ("state", 7);
%! inputs = {randn(2, 2), randn(8, 10), randn(64, 37), randn(4, 3), ...
%!           complex(randn(16, 11), randn(16, 11)), randn(32, 3, 5), ...
%!           [randn(256, 6), Inf(256, 1), -zeros(256, 1), randn(256, 4) * 1e300], ...
%!           randn(2048, 64), complex(randn(4096, 40), randn(4096, 40)), randn(16, 10000)};
%! orders = {1, 2, "dyadic"};
%! folder = tempname ();
%! mkdir (folder);
%! team_before = getenv ("OMP_NUM_THREADS");
%! cores = nproc ("all");
%! teams = unique ([1 2 3 cores 2*cores]);
%! unwind_protect
%!   inputs_file = fullfile (folder, "inputs");
%!   save ("-binary", inputs_file, "inputs", "orders");
%!   for t = 1:numel (teams)
%!     results_file = fullfile (folder, sprintf ("results-%d", teams(t)));
%!     setenv ("OMP_NUM_THREADS", num2str (teams(t)));
%!     [status, output] = system (sprintf ("\"%s\" --no-gui --norc --quiet --no-history --eval \"addpath ('%s', '%s'); transform_saved ('%s', '%s')\" 2>&1", ...
%!                                         getenv ("QUELT_OCTAVE_CLI"), getenv ("QUELT_OCTAVE_DIR"), ...
%!                                         fileparts (which ("transform_saved")), inputs_file, results_file));
%!     assert (status == 0, "octave-cli failed:\n%s", output);
%!     saved(t) = load (results_file);
%!     assert (saved(t).team, teams(t));
%!   endfor
%! unwind_protect_cleanup
%!   if (isempty (team_before))
%!     unsetenv ("OMP_NUM_THREADS");
%!   else
%!     setenv ("OMP_NUM_THREADS", team_before);
%!   endif
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
%! for i = 1:numel (inputs)
%!   for j = 1:numel (orders)
%!     for t = 2:numel (teams)
%!       check_bits (saved(t).results{i, j}, saved(1).results{i, j}, "input %d, order %s: %d threads against 1", i, num2str (orders{j}), teams(t));
%!     endfor
%!     x = reshape (inputs{i}, rows (inputs{i}), []);
%!     for c = 1:columns (x)
%!       check_bits (saved(1).results{i, j}(:, c), quelt (x(:, c), orders{j}), "input %d, order %s, column %d", i, num2str (orders{j}), c);
%!     endfor
%!   endfor
%! endfor

## A process short of address space: the OpenMP runtime cannot start a whole team there and ends
## Octave when it tries, so a matrix that needs no team must not ask for one. Each octave-cli below
## asks for a team of 64 threads of 16 MiB stacks and, once the module is loaded and the inputs are
## read, limits its own address space to what it uses plus 128 MiB (limited_transform.m): room for a
## few threads, not for 63. Small and narrow matrices and a vector are computed there, to the bit;
## a wide matrix, which does need the team, ends the process inside the runtime, which shows that
## the limit bites.
%!test
%! randn ("state", 8);
%! narrow = {randn(1024, 4), complex(randn(512, 4), randn(512, 4)), randn(2^15, 2), randn(2^16, 1), randn(8, 64)};
%! wide = {randn(8192, 64)};
%! folder = tempname ();
%! mkdir (folder);
%! environment = {"OMP_NUM_THREADS", "OMP_STACKSIZE", "OMP_WAIT_POLICY"};
%! before = cellfun (@getenv, environment, "UniformOutput", false);
%! unwind_protect
%!   setenv ("OMP_NUM_THREADS", "64");
%!   setenv ("OMP_STACKSIZE", "16M");
%!   setenv ("OMP_WAIT_POLICY", "passive");
%!   run = @(name) system (sprintf ("\"%s\" --no-gui --norc --quiet --no-history --eval \"addpath ('%s', '%s'); limited_transform ('%s', '%s')\" 2>&1", ...
%!                                  getenv ("QUELT_OCTAVE_CLI"), getenv ("QUELT_OCTAVE_DIR"), ...
%!                                  fileparts (which ("limited_transform")), fullfile (folder, name), ...
%!                                  fullfile (folder, [name "-results"])));
%!   inputs = narrow;
%!   save ("-binary", fullfile (folder, "narrow"), "inputs");
%!   [status, output] = run ("narrow");
%!   assert (status == 0, "octave-cli failed under the limit:\n%s", output);
%!   results = load (fullfile (folder, "narrow-results")).results;
%!   inputs = wide;
%!   save ("-binary", fullfile (folder, "wide"), "inputs");
%!   [status, output] = run ("wide");
%!   assert (status != 0, "a team of 64 started under the limit:\n%s", output);
%!   assert (! isempty (strfind (output, "Thread creation failed")), "%s", output);
%! unwind_protect_cleanup
%!   for v = 1:numel (environment)
%!     if (isempty (before{v}))
%!       unsetenv (environment{v});
%!     else
%!       setenv (environment{v}, before{v});
%!     endif
%!   endfor
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
%! for i = 1:numel (narrow)
%!   check_bits (results{i}, quelt (narrow{i}), "input %d under the limit", i);
%! endfor
