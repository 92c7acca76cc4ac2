## Matrices give the same bits whatever the size of the thread team. The same saved inputs are
## transformed in separate octave-cli processes under OMP_NUM_THREADS = 1, 2 and 5 (the runtime reads
## it when it starts); the results must match each other, and each column the transform of that
## column alone, which always runs on the calling thread, bit for bit.

%!test
%! randn ("state", 7);
%! inputs = {randn(2, 2), randn(8, 10), randn(64, 37), randn(4, 3), ...
%!           complex(randn(16, 11), randn(16, 11)), randn(32, 3, 5), ...
%!           [randn(256, 6), Inf(256, 1), -zeros(256, 1), randn(256, 4) * 1e300]};
%! orders = {1, 2};
%! folder = tempname ();
%! mkdir (folder);
%! team_before = getenv ("OMP_NUM_THREADS");
%! unwind_protect
%!   inputs_file = fullfile (folder, "inputs");
%!   save ("-binary", inputs_file, "inputs", "orders");
%!   teams = [1 2 5];
%!   for t = 1:numel (teams)
%!     results_file = fullfile (folder, sprintf ("results-%d", teams(t)));
%!     setenv ("OMP_NUM_THREADS", num2str (teams(t)));
%!     [status, output] = system (sprintf ("\"%s\" --no-gui --norc --quiet --eval \"addpath ('%s', '%s'); transform_saved ('%s', '%s')\"", ...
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
%!       check_bits (saved(t).results{i, j}, saved(1).results{i, j}, "input %d, order %d: %d threads against 1", i, orders{j}, teams(t));
%!     endfor
%!     x = reshape (inputs{i}, rows (inputs{i}), []);
%!     for c = 1:columns (x)
%!       check_bits (saved(1).results{i, j}(:, c), quelt (x(:, c), orders{j}), "input %d, order %d, column %d", i, orders{j}, c);
%!     endfor
%!   endfor
%! endfor
