DO WHILE .T.
   ENDDO ~ <---- Structure error at or above this point.
x
 ~ <---- Structure error at or above this point.