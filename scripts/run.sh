#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and starts the editor in the folder of
# the example stages, where its open dialog lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
cd build/bin/examples
exec ../q9editor
