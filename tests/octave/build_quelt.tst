## build_quelt.m, the build from inside the host, run in Octave: from a copy of the clone under folders
## whose names a shell would read, one inside the next so that one build meets them all, into that
## clone's build/octave and into an output folder under the same names. quelt.oct lands there linked
## as every Linux build for Octave is, with its help text (quelt 1.1.0, not the template's version
## line); the environment and the current folder are left as they were, the function works, and no
## command in a name ran: each would have created a file of its own, named in the environment.

## A copy by Octave's file functions: copyfile would hand the names to a shell.
%!function copy_file (source, target)
%!  input = fopen (source, "r");
%!  bytes = fread (input, Inf, "*uint8");
%!  fclose (input);
%!  output = fopen (target, "w");
%!  fwrite (output, bytes);
%!  fclose (output);
%!endfunction

## The module's headers beside quelt.cpp, if it has any.
%!function names = readdir_headers (folder)
%!  names = {};
%!  if (isfolder (folder))
%!    names = readdir (folder)';
%!    names = names(! cellfun (@isempty, regexp (names, '^[^.].*\.h$', "once")));
%!  endif
%!endfunction

%!test
%! source = getenv ("QUELT_SOURCE_DIR");
%! top = tempname ();
%! ## Each command names its file through the environment, as a folder's name holds no slash.
%! commands = {"QUELT_RAN_SUBSHELL", "QUELT_RAN_BACKQUOTE", "QUELT_RAN_SEMICOLON"};
%! names = {
%!   "a clone (copy) of 'quelt'"
%!   "dq\"q"
%!   "br[1]"
%!   "dollar$HOME"
%!   "x$(touch $QUELT_RAN_SUBSHELL)"
%!   "back`touch $QUELT_RAN_BACKQUOTE`tick"
%!   "semi; touch $QUELT_RAN_SEMICOLON; x"
%! };
%! clone = fullfile (top, names{:});
%! elsewhere = fullfile (top, "built here", names{:});
%! files = [{"build_quelt.m", "src/quelt.cpp", "src/quelt.m", "src/flags.mk", "package/DESCRIPTION", ...
%!           "package/src/Makefile"}, ...
%!          cellfun(@(h) ["src/quelt/" h], readdir_headers (fullfile (source, "src", "quelt")), "UniformOutput", false)];
%! names_of = {"CXXFLAGS", "LDFLAGS", "MKOCTFILE", "PATH", commands{:}};
%! environment = cellfun (@getenv, names_of, "UniformOutput", false);
%! folder = pwd ();
%! version = regexp (fileread (fullfile (source, "package", "DESCRIPTION")), '(?m)^Version:\s*(\S+)', "tokens", "once"){1};
%! unwind_protect
%!   for c = commands
%!     setenv (c{1}, fullfile (top, c{1}));
%!   endfor
%!   for f = files
%!     mkdir (fileparts (fullfile (clone, f{1})));
%!     copy_file (fullfile (source, f{1}), fullfile (clone, f{1}));
%!   endfor
%!   addpath (clone);
%!   assert (which ("build_quelt"), fullfile (clone, "build_quelt.m"));
%!   ## QUELT_BUILD_INTO takes one of the two builds, "clone" (into its build/octave) or "named" (into
%!   ## the folder given), so that each compile is an entry of its own; without it, both are built.
%!   into = getenv ("QUELT_BUILD_INTO");
%!   modules = {};
%!   expected = {};
%!   if (! strcmp (into, "named"))
%!     modules{end+1} = build_quelt ();
%!     expected{end+1} = fullfile (clone, "build", "octave", "quelt.oct");
%!   endif
%!   if (! strcmp (into, "clone"))
%!     modules{end+1} = build_quelt (elsewhere);
%!     expected{end+1} = fullfile (elsewhere, "quelt.oct");
%!   endif
%!   assert (modules, expected);
%!   check_equal (pwd (), folder, "the current folder");
%!   for c = commands
%!     assert (! exist (getenv (c{1}), "file"), "a command in a folder's name ran: %s", getenv (c{1}));
%!   endfor
%!   for m = modules
%!     module = m{1};
%!     check_octave_module (module);
%!     addpath (fileparts (module));
%!     unwind_protect
%!       assert (which ("quelt"), module);
%!       assert (quelt ((1:8)'), [36; -16; 0; -8; 0; 0; 0; -4]);
%!       assert (quelt ([(1:8)', (8:-1:1)'], 2), [36 36; -4 4; -8 8; 0 0; -16 16; 0 0; 0 0; 0 0]);
%!       text = evalc ("help quelt");
%!       assert (! isempty (strfind (text, "Y = QUELT(X, ORDER)")), "%s", text);
%!       assert (! isempty (strfind (text, ["quelt " version ", MIT licence."])), "%s", text);
%!     unwind_protect_cleanup
%!       rmpath (fileparts (module));
%!     end_unwind_protect
%!   endfor
%! unwind_protect_cleanup
%!   for c = commands
%!     unsetenv (c{1});
%!   endfor
%!   if (any (strcmp (strsplit (path (), pathsep ()), clone)))
%!     rmpath (clone);
%!   endif
%!   confirm_recursive_rmdir (false, "local");
%!   if (isfolder (top))
%!     rmdir (top, "s");
%!   endif
%! end_unwind_protect
%! check_equal (cellfun (@getenv, names_of, "UniformOutput", false), environment, "the environment");
