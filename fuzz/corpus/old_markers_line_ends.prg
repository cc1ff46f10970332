DO WHILE .T.
   ENDDO ~ <---- Structure error at or above this point.
IF x
   ENDIF ~ <---- Structure error at or above this point.
cOps := "+-*/%#=~^<>$!"
ENDDO    ~ <---- Structure error at or above this point.
x ~ <---- Structure error at or above this point.y
       ~ <---- Structure error at or above this point.
? 1 ;
 ~ <---- Structure error at or above this point.
ENDTEXT~ <---- Structure error at or above this point.
   ENDCASE ~ <---- Structure error at or above this point.