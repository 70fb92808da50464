#!/usr/bin/env bash
# Remakes sentence.wav with espeak-ng.
set -euo pipefail
cd "$(dirname "$0")"
espeak-ng -a 180 -s 150 -w sentence.wav "Hello Mimlow! Can you say this back to me?"
