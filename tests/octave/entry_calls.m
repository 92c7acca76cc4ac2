## Run in a child octave-cli by entries.tst, with one entry of quelt on the path: makes every saved
## call, each a number of outputs and a list of arguments, and saves what each gave: the result, or
## the message and identifier of the error it raised; and the team size the process was given.
function entry_calls (calls_file, results_file)
  load (calls_file, "calls");
  results = cell (rows (calls), 1);
  for i = 1:rows (calls)
    [outputs, arguments] = calls{i, :};
    try
      switch (outputs)
        case 0
          quelt (arguments{:});
          y = ans;
        case 1
          y = quelt (arguments{:});
        otherwise
          [y, ~] = quelt (arguments{:});
      endswitch
      results{i} = y;
    catch err
      results{i} = struct ("message", err.message, "identifier", err.identifier);
    end_try_catch
  endfor
  module = which ("quelt");
  team = nproc ();
  help_text = regexprep (evalc ("help quelt"), '^[^\n]*\n', "", "once");
  save ("-binary", results_file, "results", "module", "team", "help_text");
endfunction
