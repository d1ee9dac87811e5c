// SPDX-License-Identifier: Apache-2.0
// Linked with the whole of a library below the programs and nothing of the programs: it builds
// only if every symbol the library uses is defined by it or by what it says it links.
int main() { return 0; }
