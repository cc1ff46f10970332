// What closing a written file needs of the writing side (text_file_write.cpp).
#pragma once

#include "platform/text_file.h"

// Writes out the last buffer and makes every byte durable (the permission
// bits given again first), or ends the run with the fatal write error.
void flush_written_file_or_fail(text_file& file);
