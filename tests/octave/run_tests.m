## Runs the test blocks of each file named on the command line (a file of this folder) in batch mode:
## every failure is shown with what was expected and what came, each file ends with its count of
## passed and failed tests, and the exit status is 1 when any test failed or a file had none.
1;
here = fileparts (mfilename ("fullpath"));
addpath (here);
## Set by ctest for the suites that call the module of build/octave.
if (! isempty (getenv ("QUELT_OCTAVE_DIR")))
  addpath (getenv ("QUELT_OCTAVE_DIR"));
endif

bad = 0;
for file = argv ()'
  [passed, total] = test (fullfile (here, file{1}), "quiet", stdout);
  printf ("%s: %d passed, %d failed\n", file{1}, passed, total - passed);
  bad += (total - passed) + (total == 0);
endfor
exit (bad > 0);
