## Draws doc/walsh.png: the first 8 Walsh functions in sequency order and in natural order, read from
## quelt's own output. The transform of an impulse at sample j is the column j of the transform
## matrix, and that matrix is symmetric, so quelt(eye(8)) holds the Walsh functions as its rows.
##
## From the repository's root, after scripts/build, headless; it needs gnuplot and Octave's default
## font, FreeSans (Debian: gnuplot-nox and fonts-freefont-otf):
##   octave-cli --no-gui --norc doc/walsh.m
1;
root = fileparts (fileparts (mfilename ("fullpath")));
addpath (fullfile (root, "build", "octave"));
n = 8;
orders = {quelt(eye (n)), "sequency order: quelt(eye(8))"; ...
          quelt(eye (n), 2), "natural order: quelt(eye(8), 2)"};

graphics_toolkit ("gnuplot");
figure ("visible", "off", "position", [0 0 960 560]);
t = (0:n) / n;
for panel = 1:2
  W = orders{panel, 1};
  subplot (1, 2, panel);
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
