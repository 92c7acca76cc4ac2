## Run in a child octave-cli by process.tst: with the module loaded, limits the process's address
## space to what it uses plus 16 MiB (prlimit, from util-linux), so that no result of 64 MiB can be
## created; asks for one, real and complex, then makes a small call, and saves what each gave.
function short_of_memory (results_file)
  real_input = ones (2^23, 1);
  complex_input = complex (ones (2^22, 1), 1);
  quelt ([1; 2]);
  limit_address_space (16 * 2^20);
  refused = cell (1, 2);
  inputs = {real_input, complex_input};
  for i = 1:2
    try
      quelt (inputs{i});
      refused{i} = "no error";
    catch err
      refused{i} = struct ("message", err.message, "identifier", err.identifier);
    end_try_catch
  endfor
  after = quelt ([1; 2; 3; 4]);
  save ("-binary", results_file, "refused", "after");
endfunction
