IF x
? 1
ELSE
  ? 2   
ENDIF
IF
