## Run in a child octave-cli by process.tst: a matrix call that starts a thread team, then fork(); the
## child transforms the same matrix and saves its result, and the parent waits for it. A waiting
## parent ignores SIGTERM, so it waits at most a minute and then kills the child: a child that hangs
## fails the test rather than the whole run.
function forked_transform (inputs_file, results_file)
  load (inputs_file, "x");
  quelt (x);
  pid = fork ();
  if (pid == 0)
    child = quelt (x);
    save ("-binary", results_file, "child");
    exit (0);
  endif
  started = tic ();
  while (true)
    [done, status] = waitpid (pid, WNOHANG ());
    if (done == pid)
      break;
    endif
    if (toc (started) > 60)
      kill (pid, 9);
      waitpid (pid);
      error ("the forked child did not finish its call within a minute");
    endif
    pause (0.05);
  endwhile
  if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    error ("the forked child failed (status %d)", status);
  endif
endfunction
