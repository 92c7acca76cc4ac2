## assert (observed, expected), with the case named (a format and its arguments) when it fails.
function check_equal (observed, expected, varargin)
  try
    assert (observed, expected);
  catch err
    error ("%s\n%s", sprintf (varargin{:}), err.message);
  end_try_catch
endfunction
