## Draws doc/walsh.png: the first 8 Walsh functions in sequency, natural and dyadic order, read from
## quelt's own output. The transform of an impulse at sample j is the column j of the transform
## matrix, so quelt(eye(8), order) holds that matrix; in natural order it is symmetric, and its rows
## are the Walsh functions. Dyadic order puts at position p the natural coefficient at the 3-bit
## reversal of p: its matrix is the natural one with its rows taken in that order, which is how it
## is drawn here (checked against quelt(eye(8), 'dyadic') where the module has the name).
##
## From the repository's root, after scripts/build, headless; it needs gnuplot and Octave's default
## font, FreeSans (Debian: gnuplot-nox and fonts-freefont-otf):
##   octave-cli --no-gui --norc --no-history doc/walsh.m
1;
root = fileparts (fileparts (mfilename ("fullpath")));
addpath (fullfile (root, "build", "octave"));
n = 8;
k = log2 (n);
reversal = bin2dec (fliplr (dec2bin (0:n-1, k))) + 1;
natural = quelt (eye (n), 2);
dyadic = natural(reversal, :);
try
  by_name = quelt (eye (n), "dyadic");
catch
  by_name = dyadic;
end_try_catch
if (! isequal (by_name, dyadic))
  error ("walsh: quelt(eye(8), 'dyadic') is not the natural order's rows in bit-reversed order");
endif
orders = {quelt(eye (n)), "sequency order: quelt(eye(8))"; ...
          natural, "natural order: quelt(eye(8), 'hadamard')"; ...
          dyadic, "dyadic order: quelt(eye(8), 'dyadic')"};

graphics_toolkit ("gnuplot");
figure ("visible", "off", "position", [0 0 1380 560]);
t = (0:n) / n;
for panel = 1:rows (orders)
  W = orders{panel, 1};
  subplot (1, rows (orders), panel);
  hold on;
  for row = 1:n
    changes = sum (W(row, 1:end-1) != W(row, 2:end));
    offset = 3 * (n - row);
    plot ([0 1], [offset offset], "color", [0.8 0.8 0.8]);
    stairs (t, offset + [W(row, :), W(row, end)], "linewidth", 2, "color", [0 0.3 0.7]);
    text (1.05, offset, sprintf ("%d: %d sign change%s", row - 1, changes, "s"(changes != 1)), "fontsize", 10);
  endfor
  hold off;
  for x = [0 0.5 1]
    text (x, -2, num2str (x), "horizontalalignment", "center", "fontsize", 10);
  endfor
  axis ([0 1.6 -3 3 * n - 1], "off");
  title (orders{panel, 2}, "fontsize", 12);
endfor
print (fullfile (root, "doc", "walsh.png"), "-dpngcairo", "-r96");
