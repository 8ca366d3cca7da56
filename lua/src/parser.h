// Parser: chunk text to a function prototype.
#pragma once

#include "lexer.h"

namespace eng {

// Parses the chunk that ls has started reading; syntax errors raise.
Proto *parse_chunk(LexState *ls);

}  // namespace eng
