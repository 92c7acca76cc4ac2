## Run in a child octave-cli by threads.tst: loads the module and the saved inputs, limits the
## process's address space to what it uses plus 128 MiB (prlimit, from util-linux), transforms every
## input and saves the results.
function limited_transform (inputs_file, results_file)
  load (inputs_file, "inputs");
  quelt ([1; 2]);  # loads the module and its OpenMP runtime; a vector needs no team
  limit_address_space (128 * 2^20);
  results = cell (size (inputs));
  for i = 1:numel (inputs)
    results{i} = quelt (inputs{i});
  endfor
  save ("-binary", results_file, "results");
endfunction
