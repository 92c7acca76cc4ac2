## pkg install puts the module into the package's architecture-dependent folder and the help file,
## as an m-file, into the other one; help quelt reads only a help file beside the module, so the
## help file moves there.
function post_install (desc)
  module = dir (fullfile (desc.archprefix, "*", "quelt.mex"));
  if (numel (module) != 1)
    error ("quelt: the installed module was not found under %s", desc.archprefix);
  endif
  movefile (fullfile (desc.dir, "quelt.m"), module.folder);
endfunction
