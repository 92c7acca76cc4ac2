## Fails unless the module file is linked as every Linux build of quelt for Octave is: against the
## OpenMP runtime (libgomp.so.1), never unloaded once loaded (NODELETE), and with none of its own
## symbols (namespace quelt) seen from outside, where another build's would bind to them. The name
## reaches readelf through the environment, never through the shell's parsing, so any name will do.
function check_octave_module (module)
  setenv ("QUELT_CHECKED_MODULE", module);
  unwind_protect
    [status, dynamic] = system ('readelf --dynamic --wide "$QUELT_CHECKED_MODULE" 2>&1');
    [symbols_status, symbols] = system ('readelf --dyn-syms --wide "$QUELT_CHECKED_MODULE" 2>&1');
  unwind_protect_cleanup
    unsetenv ("QUELT_CHECKED_MODULE");
  end_unwind_protect
  assert (status == 0, "readelf failed on %s:\n%s", module, dynamic);
  assert (symbols_status == 0, "readelf failed on %s:\n%s", module, symbols);
  ## Defined symbols: a section number in the seventh column, not UND.
  own = regexp (symbols, '^\s*\d+:\s+\S+\s+\d+\s+\S+\s+\S+\s+\S+\s+\d+\s+(\S*5quelt\S*)', "tokens", "lineanchors");
  assert (isempty (own), "%s exports its own symbols, first %s", module, first_name (own));
  assert (! isempty (regexp (dynamic, '\(NEEDED\)\s+Shared library: \[libgomp\.so\.1\]', "once")), ...
          "%s does not need libgomp.so.1:\n%s", module, dynamic);
  assert (! isempty (regexp (dynamic, '\(FLAGS_1\)\s+Flags:[^\n]*\<NODELETE\>', "once")), ...
          "%s may be unloaded (no NODELETE flag):\n%s", module, dynamic);
endfunction

function name = first_name (tokens)
  if (isempty (tokens))
    name = "";
  else
    name = tokens{1}{1};
  endif
endfunction
