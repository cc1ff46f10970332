TEXT
   three
 one
If you agree
ENDTEXT
