// Instruction set of the register machine.
//
// An instruction is 64 bits: op (8) | A (8) | B (24) | C (24).
// R(x) is register x of the frame; RK(x) is R(x) for x < RK_CONST, else
// constant x - RK_CONST. sB is B read as a signed jump offset.
#pragma once

#include "object.h"

namespace eng {

enum OpCode : uint8_t {
  OP_MOVE,       // R(A) = R(B)
  OP_LOADK,      // R(A) = K(B)
  OP_LOADNIL,    // R(A .. A+B-1) = nil
  OP_GETUPVAL,   // R(A) = Upvalue(B)
  OP_GETGLOBAL,  // R(A) = globals[K(B)] (C: remembered slot)
  OP_SETGLOBAL,  // globals[K(B)] = R(A) (C: remembered slot)
  OP_GETTABLE,   // R(A) = R(B)[RK(C)]
  OP_SETTABLE,   // R(A)[RK(B)] = RK(C)
  OP_RAWSET,     // R(A)[RK(B)] = RK(C), no tag methods (constructors)
  OP_NEWTABLE,   // R(A) = {} sized for B list items and C fields
  OP_SELF,       // R(A+1) = R(B); R(A) = R(B)[RK(C)]
  OP_ADD,
  OP_SUB,
  OP_MUL,
  OP_DIV,
  OP_POW,     // R(A) = RK(B) op RK(C)
  OP_UNM,     // R(A) = -R(B)
  OP_NOT,     // R(A) = not R(B)
  OP_CONCAT,  // R(A) = R(B) .. ... .. R(C)
  // comparisons producing 1 or nil: R(A) = RK(B) op RK(C)
  OP_EQV,
  OP_NEV,
  OP_LTV,
  OP_LEV,
  OP_GTV,
  OP_GEV,
  // conditional skips: if (RK(B) op RK(C)) ~= A then skip the next instruction
  OP_EQ,
  OP_LT,
  OP_LE,
  OP_GT,
  OP_GE,
  OP_TEST,      // if R(A) ~= nil then skip the next instruction
  OP_JMP,       // pc += sB
  OP_CALL,      // R(A .. A+C-2) = R(A)(R(A+1 .. A+B-1)); B=0: args to top; C=0: all results
  OP_RETURN,    // return R(A .. A+B-2); B=0: up to top
  OP_FORPREP,   // numeric for: check and convert R(A..A+2); skip the loop: pc += sB
  OP_FORLOOP,   // R(A) += R(A+2); if not past R(A+1): pc += sB
  OP_TFORPREP,  // table for: R(A+1), R(A+2) = first entry of R(A), or pc += sB
  OP_TFORLOOP,  // R(A+1), R(A+2) = next entry; if any: pc += sB
  OP_SETLIST,   // R(A)[C+i] = R(A+i), 1 <= i <= B (raw)
  OP_CLOSURE,   // R(A) = closure of P(B) with upvalues R(A .. A+nups-1)
  OP_GETFIELD,  // R(A) = R(B)[K(C)], K(C) a string: OP_GETTABLE for a name
  OP_EQK,       // if (R(B) == K(C)) ~= A then skip the next instruction: OP_EQ with a constant
  OP_TESTNIL,   // if R(A) == nil then skip the next instruction
  NUM_OPCODES
};

constexpr int RK_CONST = 256;
constexpr int MAX_ARG_B = (1 << 24) - 1;
constexpr int JUMP_BIAS = (1 << 23) - 1;

inline OpCode op_of(Instruction i) { return OpCode(i & 0xFF); }
inline int arg_a(Instruction i) { return int((i >> 8) & 0xFF); }
inline int arg_b(Instruction i) { return int((i >> 16) & 0xFFFFFF); }
inline int arg_c(Instruction i) { return int((i >> 40) & 0xFFFFFF); }
inline int arg_sb(Instruction i) { return arg_b(i) - JUMP_BIAS; }

inline Instruction make_abc(OpCode op, int a, int b, int c) {
  return Instruction(op) | (Instruction(a & 0xFF) << 8) | (Instruction(b & 0xFFFFFF) << 16) |
         (Instruction(c & 0xFFFFFF) << 40);
}
inline Instruction set_b(Instruction i, int b) {
  return (i & ~(Instruction(0xFFFFFF) << 16)) | (Instruction(b & 0xFFFFFF) << 16);
}
inline Instruction set_c(Instruction i, int c) {
  return (i & ~(Instruction(0xFFFFFF) << 40)) | (Instruction(c & 0xFFFFFF) << 40);
}

// Remembered slots: OP_GETGLOBAL and OP_SETGLOBAL keep in C the index of
// the node of the globals' hash part where the VM found their name last (0
// when compiled). The VM checks that node first and rewrites C when the
// name is elsewhere.
constexpr uint32_t GLOBAL_SLOT_MAX = (1u << 24) - 1;

}  // namespace eng
