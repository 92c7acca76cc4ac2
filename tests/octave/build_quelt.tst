## build_quelt.m, the build from inside the host, run in Octave into a folder of its own: the module
## and its help file land there, with OpenMP, the environment is left as it was, and the module works.

%!test
%! addpath (getenv ("QUELT_SOURCE_DIR"));
%! folder = tempname ();
%! environment = {getenv("CXXFLAGS"), getenv("LDFLAGS")};
%! unwind_protect
%!   module = build_quelt (folder);
%!   assert (module, fullfile (folder, "quelt.mex"));
%!   assert ({getenv("CXXFLAGS"), getenv("LDFLAGS")}, environment);
%!   assert (exist (fullfile (folder, "quelt.m"), "file"), 2);
%!   [status, dynamic] = system (["readelf --dynamic --wide " module]);
%!   assert (status, 0);
%!   assert (! isempty (strfind (dynamic, "[libgomp.so.1]")), "%s", dynamic);
%!   addpath (folder);
%!   assert (which ("quelt"), module);
%!   assert (quelt ((1:8)'), [36; -16; 0; -8; 0; 0; 0; -4]);
%!   assert (quelt ([(1:8)', (8:-1:1)'], 2), [36 36; -4 4; -8 8; 0 0; -16 16; 0 0; 0 0; 0 0]);
%!   assert (! isempty (strfind (evalc ("help quelt"), "Y = QUELT(X, ORDER)")));
%!   assert (isempty (strfind (fileread (fullfile (folder, "quelt.m")), "@QUELT_VERSION@")));
%! unwind_protect_cleanup
%!   if (any (strcmp (strsplit (path (), pathsep ()), folder)))
%!     rmpath (folder);
%!   endif
%!   confirm_recursive_rmdir (false, "local");
%!   if (isfolder (folder))
%!     rmdir (folder, "s");
%!   endif
%! end_unwind_protect
