# Small helper for script tests: counts checks and writes a GoogleTest-style
# XML report, so that tools/run-tests.sh counts each check as one test.
#
#   . "$KWZ_SOURCE_DIR/tools/testlib.sh"
#   check "name of the case" test "$a" = "$b"
#   ...
#   finish            # writes the report, exits 1 when a check failed
#
#   enter_work_dir NAME   # $work: an empty $KWZ_BINARY_DIR/test-work/NAME, made
#                         # the current directory

KWZ_CHECKS=0
KWZ_CHECK_FAILURES=0
KWZ_CHECK_CASES=""

check() {
  local name=$1; shift
  KWZ_CHECKS=$((KWZ_CHECKS + 1))
  local esc=${name//&/&amp;}; esc=${esc//</&lt;}; esc=${esc//\"/&quot;}
  if "$@"; then
    KWZ_CHECK_CASES+="    <testcase name=\"$esc\" status=\"run\"/>"$'\n'
  else
    KWZ_CHECK_FAILURES=$((KWZ_CHECK_FAILURES + 1))
    KWZ_CHECK_CASES+="    <testcase name=\"$esc\" status=\"run\"><failure message=\"failed\"/></testcase>"$'\n'
    echo "FAILED: $name" >&2
  fi
}

enter_work_dir() {
  work=$KWZ_BINARY_DIR/test-work/$1
  rm -rf "$work"
  mkdir -p "$work"
  cd "$work" || exit 1
}

finish() {
  local name=${KWZ_TEST_NAME:-$(basename "$0")}
  if [ -n "${KWZ_TEST_RESULTS:-}" ]; then
    mkdir -p "$KWZ_TEST_RESULTS"
    {
      echo "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      echo "<testsuites tests=\"$KWZ_CHECKS\" failures=\"$KWZ_CHECK_FAILURES\" disabled=\"0\" errors=\"0\" name=\"$name\">"
      echo "  <testsuite name=\"$name\" tests=\"$KWZ_CHECKS\" failures=\"$KWZ_CHECK_FAILURES\">"
      printf '%s' "$KWZ_CHECK_CASES"
      echo "  </testsuite>"
      echo "</testsuites>"
    } > "$KWZ_TEST_RESULTS/$name.xml"
  fi
  echo "$((KWZ_CHECKS - KWZ_CHECK_FAILURES)) of $KWZ_CHECKS checks passed"
  [ "$KWZ_CHECK_FAILURES" -eq 0 ]
  exit $?
}
