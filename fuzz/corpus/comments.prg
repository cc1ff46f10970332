* A comment line longer than forty characters, written from column one
* short one
IF x
* short
ENDIF
