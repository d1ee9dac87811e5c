// Where width-generic code lives. A translation unit built for one instruction set (a batch
// kernel) opens a namespace of that set here before any core header, so that every inline
// function it compiles gets a name of its own: the linker can then never keep one set's copy for
// code built for another. Everywhere else the scope is empty.
#ifndef COLORPHRASE_ISA_SCOPE_BEGIN
#define COLORPHRASE_ISA_SCOPE_BEGIN
#define COLORPHRASE_ISA_SCOPE_END
#endif
