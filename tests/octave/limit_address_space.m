## Limits this process's address space to what it uses now plus room bytes (prlimit, from
## util-linux): what a child octave-cli of the suites does once its module and inputs are loaded.
function limit_address_space (room)
  status = fileread ("/proc/self/status");
  in_use = 1024 * str2double (regexp (status, 'VmSize:\s*(\d+) kB', "tokens", "once"){1});
  [failed, output] = system (sprintf ("prlimit --pid %d --as=%d", getpid (), in_use + room));
  if (failed)
    error ("prlimit failed: %s", output);
  endif
endfunction
