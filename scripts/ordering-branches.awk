# Splits lindhard-rpa's ordering-temperature CSV into branches of one kind of
# ordering vector q* (q = 0, (pi, pi), or incommensurate), so that a plot
# never joins two kinds of order with one line.
#   what=rows:   "U T*" per ordered row, a blank line (a break for gnuplot)
#                between branches and before and after rows that do not order;
#   what=labels: one row per branch at its middle point: U T* "q* = (…)",
#                each component folded into [0, pi] (q and -q are one order).
# Usage: awk -F, -v L=32 -v what=rows -f scripts/ordering-branches.awk file.csv
function kind(x, y) { return (x == 0 && y == 0) ? "zero" : (x == L / 2 && y == L / 2) ? "pi" : "inc" }
function fold(i) { return i > L / 2 ? L - i : i }
function component(lo, hi) {
  if (lo == hi) return lo == 0 ? "0" : lo == L / 2 ? "π" : sprintf("%.2fπ", 2 * lo / L)
  return sprintf("%.2f–%.2fπ", 2 * lo / L, 2 * hi / L)
}
function flush(   m) {
  if (n == 0) return
  m = int((n + 1) / 2)
  if (what == "labels")
    printf "%s %s \"q* = (%s, %s)\"\n", u[m], t[m], component(xlo, xhi), component(ylo, yhi)
  n = 0
}
/^#/ || $1 == "hubbard_u" { next }
$2 != "ordered" {
  flush()
  if (what == "rows") print ""
  previous = ""
  next
}
{
  x = fold($6); y = fold($7); k = kind(x, y)
  if (k != previous) {
    flush()
    if (what == "rows" && previous != "") print ""
    xlo = xhi = x; ylo = yhi = y
  }
  if (x < xlo) xlo = x; if (x > xhi) xhi = x
  if (y < ylo) ylo = y; if (y > yhi) yhi = y
  n++; u[n] = $1; t[n] = $3
  if (what == "rows") print $1, $3
  previous = k
}
END { flush() }
