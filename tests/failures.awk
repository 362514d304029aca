# Prints what GoogleTest said about each failed test of a log: the test's name, then the notes its
# helpers left ("note: ...") and its first lines from its first failure on (where, what was
# expected, the test's own words), so that a run's summary shows why without the log, which a
# clean clone's run does not keep. A process that crashed during the test (Wine's report and the
# first frames of its backtrace) counts as a note.
#   awk -v pad="  " -f failures.awk LOG
{ sub(/\r$/, "") }
/^\[ RUN      \] / { n = 0; keep = 0; frames = 0; next }
/^note: / && n < 12 { lines[++n] = $0; next }  # what a helper noticed on the way
/^wine: Unhandled / && n < 12 { lines[++n] = $0; next }
/^Backtrace:/ { frames = 4; next }
frames > 0 && /^(=>| +)[0-9]+ 0x/ && n < 12 { lines[++n] = $0; frames--; next }
/: Failure$/ || /^unknown file: / { keep = 1 }
keep && !/^\[/ && n < 12 { lines[++n] = $0; next }
/^\[  FAILED  \] [A-Za-z_].*\(/ {
  print pad $0
  for (i = 1; i <= n; ++i) print pad "    " lines[i]
  n = 0; keep = 0; frames = 0
}
