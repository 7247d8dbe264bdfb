# Sourced by the tests that open pages in headless Chromium: without it the
# test is skipped (status 77), except under CI, where the page tests must run.
if ! command -v chromium >/dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then
    echo "chromium is not installed, and CI must run the page tests (tools/deps.sh test)" >&2
    exit 1
  fi
  echo "skipped: chromium is not installed (make check installs it through tools/deps.sh)"
  exit 77
fi
