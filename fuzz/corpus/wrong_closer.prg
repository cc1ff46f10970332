DO WHILE .T.
IF x > 1
y = 2
ENDDO
ENDIF
