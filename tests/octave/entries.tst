## The two entries call by call: quelt.oct (Octave's own function) and quelt.mex (the same source
## through Octave's MEX interface) must give the same bytes, the same class (the input's, double or
## single), complexity and shape,
## and for a refused call the same message and identifier, on every call below; and the same help. The calls are saved
## once and made in separate octave-cli processes, one per entry and team size (the OpenMP runtime
## reads OMP_NUM_THREADS when Octave starts): 1 thread and 4.

## The calls: each order by number and by name, real and complex vectors and matrices, rows, N-D
## arrays, special values, Octave's own kinds of value (ranges, a diagonal matrix, a complex array
## with an all-zero imaginary part), empty shapes, every refusal, and calls drawn at random from
## all of those kinds of argument.
%!function calls = fixed_calls ()
%!  randn ("state", 41);
%!  specials = [Inf; -Inf; NaN; -0; 0; realmin / 4; realmax; -realmax; 1; -1; 1e-300; 3; pi; -pi; 2^60; -2^-60];
%!  inputs = {randn(8, 1), randn(1, 16), randn(2, 1), randn(64, 37), randn(4096, 64), specials, ...
%!            [specials, flipud(specials)], complex(randn(1024, 1), randn(1024, 1)), ...
%!            complex(randn(256, 40), randn(256, 40)), complex(specials, flipud(specials)), ...
%!            randn(8, 3, 4), complex(randn(16, 2, 3), randn(16, 2, 3)), randn(1, 8, 1), randn(1, 1, 8), ...
%!            1:8, (0:15)', eye(8), complex((1:8)', zeros(8, 1)), complex(ones(4, 3), zeros(4, 3)), ...
%!            complex(randn(4, 1), -zeros(4, 1)), zeros(8, 0), zeros(8, 0, 3), zeros(2^33, 0), ...
%!            randn(2^16, 1), complex(randn(2^15, 4), randn(2^15, 4)), -zeros(64, 3), ...
%!            single(randn(8, 1)), single(randn(1, 16)), single(specials), single([specials, flipud(specials)]), ...
%!            single(randn(4096, 64)), complex(single(randn(1024, 1)), single(randn(1024, 1))), ...
%!            complex(single(randn(256, 40)), single(randn(256, 40))), complex(single((1:8)'), zeros(8, 1, "single")), ...
%!            single(randn(8, 3, 4)), zeros(8, 0, "single"), single(randn(2^16, 1)), -zeros(64, 3, "single")};
%!  orders = {{}, {1}, {2}, {0}, {NaN}, {-Inf}, {[2 0]}, {int8(2)}, {true}, {single(2)}, {complex(2, -5)}, ...
%!            {"sequency"}, {"HADAMARD"}, {"natural"}, {"Dyadic"}, {"paley"}, {[]}, {""}, {{}}, ...
%!            {2, "ignored"}};
%!  calls = cell (0, 2);
%!  for i = 1:numel (inputs)
%!    for j = 1:numel (orders)
%!      calls(end + 1, :) = {1, [inputs(i), orders{j}]};
%!    endfor
%!  endfor
%!  refused = {{}, {single(1:8)}, {int8(1:8)}, {uint64(1:8)}, {true(8, 1)}, {repmat("a", 8, 1)}, ...
%!             {num2cell(1:8)}, {struct("x", 1:8)}, {sparse(1:8)}, {sparse(complex(1:8, 1))}, {@sin}, ...
%!             {5}, {[]}, {zeros(1, 0)}, {zeros(0, 8)}, {ones(3, 8)}, {1:6}, {ones(6, 1), 2}, ...
%!             {zeros(2^33, 0)}, {zeros(2^33, 0), "dyadic"}, {zeros(2^33, 0), "a"}, ...
%!             {1:8, sparse(2)}, {1:8, "walsh"}, {1:8, "sequency "}, {1:8, ["sequency" char(0)]}, ...
%!             {1:8, ["sequ"; "ency"]}, {1:8, reshape("dyadic", 1, 3, 2)}, {1:8, "d\xC3\xBDadic"}, ...
%!             {1:8, {2}}, {1:8, struct("order", 2)}, {1:8, @sin}, {1:8, repmat("a", 1, 40)}};
%!  for i = 1:numel (refused)
%!    calls(end + 1, :) = {1, refused{i}};
%!  endfor
%!  calls(end + 1, :) = {2, {1:8}};
%!  calls(end + 1, :) = {2, {single(5), "a"}};
%!  calls(end + 1, :) = {0, {(1:8)', 2}};
%!endfunction

%!function calls = random_calls (count)
%!  rand ("state", 42);
%!  randn ("state", 42);
%!  names = {"sequency", "hadamard", "natural", "dyadic", "paley", "SeQuency", "walsh", "seq", "", "2", ...
%!           "paleyy", "Natural", "DYADIC"};
%!  calls = cell (count, 2);
%!  for c = 1:count
%!    shape = [2 ^ randi([0 7]), randi([0 5])];
%!    if (rand () < 0.2)
%!      shape(1) += randi ([-1 1]);
%!    endif
%!    if (rand () < 0.2)
%!      shape = [shape, randi([0 3])];
%!    endif
%!    x = randn (max (shape, 0)) .* 2 .^ randi ([-40 40], max (shape, 0));
%!    switch (randi (9))
%!      case {1, 2, 3}
%!      case {4, 5}
%!        x = complex (x, randn (size (x)));
%!      case 6
%!        x = complex (x, zeros (size (x)));
%!      case 7
%!        x = single (x);
%!      case 8
%!        x = int16 (x);
%!      otherwise
%!        x = x > 0;
%!    endswitch
%!    switch (randi (6))
%!      case 1
%!        order = {};
%!      case 2
%!        order = {4 * randn()};
%!      case 3
%!        order = {names{randi(numel (names))}};
%!      case 4
%!        order = {int32(randi([-3 3]))};
%!      case 5
%!        order = {{}};
%!      otherwise
%!        order = {names{randi(numel (names))}, randn()};
%!    endswitch
%!    calls(c, :) = {randi([0 2]), [{x}, order]};
%!  endfor
%!endfunction

%!function text = describe (arguments)
%!  text = "";
%!  for a = arguments
%!    text = [text, sprintf(" %s %s", class (a{1}), mat2str (size (a{1})))];
%!    if (ischar (a{1}))
%!      text = [text, sprintf(" \"%s\"", a{1}(:)')];
%!    endif
%!  endfor
%!endfunction

%!test
%! calls = [fixed_calls(); random_calls(400)];
%! entries = {getenv("QUELT_OCTAVE_NATIVE"), getenv("QUELT_OCTAVE_MEX")};
%! teams = [1 4];
%! folder = tempname ();
%! mkdir (folder);
%! team_before = getenv ("OMP_NUM_THREADS");
%! unwind_protect
%!   calls_file = fullfile (folder, "calls");
%!   save ("-binary", calls_file, "calls");
%!   for e = 1:numel (entries)
%!     for t = 1:numel (teams)
%!       results_file = fullfile (folder, sprintf ("results-%d-%d", e, t));
%!       setenv ("OMP_NUM_THREADS", num2str (teams(t)));
%!       [status, output] = system (sprintf ("\"%s\" --no-gui --norc --quiet --no-history --eval \"addpath ('%s', '%s'); entry_calls ('%s', '%s')\" 2>&1", ...
%!                                           getenv ("QUELT_OCTAVE_CLI"), fileparts (entries{e}), ...
%!                                           fileparts (which ("entry_calls")), calls_file, results_file));
%!       assert (status == 0, "octave-cli failed:\n%s", output);
%!       made{e, t} = load (results_file);
%!       assert (made{e, t}.module, entries{e});
%!       assert (made{e, t}.team, teams(t));
%!     endfor
%!   endfor
%! unwind_protect_cleanup
%!   if (isempty (team_before))
%!     unsetenv ("OMP_NUM_THREADS");
%!   else
%!     setenv ("OMP_NUM_THREADS", team_before);
%!   endif
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (folder, "s");
%! end_unwind_protect
%! ## One help text, from quelt.m: quelt.oct's own, generated from it, and the file beside quelt.mex.
%! check_equal (made{2, 1}.help_text, made{1, 1}.help_text, "help quelt");
%! assert (! isempty (strfind (made{1, 1}.help_text, "Y = QUELT(X, ORDER)")), "%s", made{1, 1}.help_text);
%! expected = made{1, 1}.results;
%! refusals = 0;
%! for i = 1:rows (calls)
%!   what = sprintf ("call %d: %d outputs, %s", i, calls{i, 1}, describe (calls{i, 2}));
%!   refusals += isstruct (expected{i});
%!   for e = 1:numel (entries)
%!     for t = 1:numel (teams)
%!       observed = made{e, t}.results{i};
%!       where = sprintf ("%s, %s, %d threads", what, entries{e}, teams(t));
%!       if (isstruct (expected{i}) != isstruct (observed))
%!         outcome = {"a result", "an error"};
%!         error ("%s: %s where quelt.oct gave %s", where, outcome{1 + isstruct(observed)}, ...
%!                outcome{1 + isstruct(expected{i})});
%!       elseif (isstruct (expected{i}))
%!         check_equal (observed.message, expected{i}.message, "%s", where);
%!         check_equal (observed.identifier, expected{i}.identifier, "%s", where);
%!       else
%!         check_equal (class (observed), class (calls{i, 2}{1}), "%s", where);
%!         check_bits (observed, expected{i}, "%s", where);
%!       endif
%!     endfor
%!   endfor
%! endfor
%! ## The table reaches both kinds of outcome often.
%! assert (refusals > 100 && rows (calls) - refusals > 100, "%d refusals of %d calls", refusals, rows (calls));
