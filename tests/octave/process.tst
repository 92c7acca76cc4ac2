## What a process sees around the calls, each in an octave-cli of its own (fork works only inside a
## function file, and an address-space limit would stay): a child forked after a matrix call started
## a thread team computes a matrix and exits; a result Octave cannot create ends the call with
## Octave's own out-of-memory error (the MEX interface's, for quelt.mex), and the next call works.

%!function [status, output] = run_child (code, environment)
%!  [status, output] = system (sprintf ("%s \"%s\" --no-gui --norc --quiet --no-history --eval \"addpath ('%s', '%s'); %s\" 2>&1", ...
%!                                      environment, getenv ("QUELT_OCTAVE_CLI"), getenv ("QUELT_OCTAVE_DIR"), ...
%!                                      fileparts (which ("forked_transform")), code));
%!endfunction

%!test
%! randn ("state", 9);
%! x = randn (4096, 64);
%! folder = tempname ();
%! mkdir (folder);
%! unwind_protect
%!   save ("-binary", fullfile (folder, "inputs"), "x");
%!   ## A team of four, whatever the machine: with one thread there would be no team to miss.
%!   [status, output] = run_child (sprintf ("forked_transform ('%s', '%s')", fullfile (folder, "inputs"), ...
%!                                          fullfile (folder, "results")), "OMP_NUM_THREADS=4");
%!   assert (status == 0, "octave-cli failed:\n%s", output);
%!   load (fullfile (folder, "results"), "child");
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
%! check_bits (child, quelt (x), "the forked child's matrix");

%!test
%! folder = tempname ();
%! mkdir (folder);
%! unwind_protect
%!   [status, output] = run_child (sprintf ("short_of_memory ('%s')", fullfile (folder, "results")), "");
%!   assert (status == 0, "octave-cli failed:\n%s", output);
%!   load (fullfile (folder, "results"), "refused", "after");
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
%! native = endsWith (getenv ("QUELT_OCTAVE_MODULE"), ".oct");
%! parts = {"real", "complex"};
%! for i = 1:2
%!   assert (isstruct (refused{i}), "%s input: the result was created under the limit", parts{i});
%!   if (native)
%!     check_equal ({refused{i}.identifier, refused{i}.message}, ...
%!                  {"Octave:bad-alloc", "out of memory or dimension too large for Octave's index type"}, ...
%!                  "%s input", parts{i});
%!   else
%!     assert (! isempty (regexp (refused{i}.message, '^quelt: failed to allocate \d+ bytes of memory$')), ...
%!             "%s input: %s", parts{i}, refused{i}.message);
%!   endif
%! endfor
%! assert (after, [10; -4; 0; -2]);
