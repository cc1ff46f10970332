IF(x > 1)
IF x
IF
if x
IF	y
ENDI
ENDIF
endif
