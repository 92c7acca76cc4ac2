## Run in a child octave-cli by threads.tst: transforms every saved input in every saved order and
## saves the results, with the number of processors the process was given (nproc follows
## OMP_NUM_THREADS, as the OpenMP runtime does).
function transform_saved (inputs_file, results_file)
  load (inputs_file, "inputs", "orders");
  results = cell (numel (inputs), numel (orders));
  for i = 1:numel (inputs)
    for j = 1:numel (orders)
      results{i, j} = quelt (inputs{i}, orders{j});
    endfor
  endfor
  team = nproc ();
  save ("-binary", results_file, "results", "team");
endfunction
