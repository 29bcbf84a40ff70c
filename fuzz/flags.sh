#!/bin/sh
# The CMake flags of a fuzzing build (with CC=clang CXX=clang++): the sanitizers, the fuzzer's
# coverage hooks, no benchmarks; line tables are all the sanitizers' reports need.
echo "-DRELP_SANITIZE=ON -DRELP_FUZZ=ON -DRELP_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1"
