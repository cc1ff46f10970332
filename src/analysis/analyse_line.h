// Keyword recognition and the stack of open structures.
#pragma once

#include "run/run_state.h"

// Clears mark_allowed when a '~' stands in front of the line's first CR or LF;
// then recognises the block keywords at the start of line_buf, counts them on
// the progress screen, keeps tag_stack, lowers indent on ENDDO, ENDIF and
// ENDCASE and sets the per-line flags the formatter places the line by.
void analyse_line();

// The tag_stack entry at a level; levels outside the ones set up at the start
// are made, without a tag, when first touched.
stack_tag& tag_at(counter level);
