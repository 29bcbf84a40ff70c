#!/bin/sh
# The CMake flags of a fuzzing build (with CC=clang CXX=clang++): the sanitizers, the fuzzer's
# coverage hooks, no benchmarks; line tables are all the sanitizers' reports need. lld, because
# the default linker takes minutes over the coverage sections of the contract library.
lld="-fuse-ld=lld"
echo "-DRELP_SANITIZE=ON -DRELP_FUZZ=ON -DRELP_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1" \
  "-DCMAKE_EXE_LINKER_FLAGS=$lld -DCMAKE_SHARED_LINKER_FLAGS=$lld -DCMAKE_MODULE_LINKER_FLAGS=$lld"
