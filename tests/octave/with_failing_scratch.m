## Calls f with every array allocation of the module failing (failing_new.so, preloaded by ctest,
## reads QUELT_FAIL_ARRAY_NEW on each allocation), and returns what f returns.
function varargout = with_failing_scratch (f)
  setenv ("QUELT_FAIL_ARRAY_NEW", which ("quelt"));
  unwind_protect
    [varargout{1:nargout}] = f ();
  unwind_protect_cleanup
    unsetenv ("QUELT_FAIL_ARRAY_NEW");
  end_unwind_protect
endfunction
