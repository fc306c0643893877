#!/usr/bin/env bash
# Opens the program on a ready demo setup. The window does not exist yet:
# for now this says what it will open.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "Kwz is built in $root/build/win64/bin."
echo "Once the main window exists, 'make run' opens build/win64/bin/kwz.exe under Wine,"
echo "in a demo prefix of its own (build/demo/prefix) holding demo certificates and sample documents."
