REPLACE a WITH 1,;
        b WITH 2
x = 1 && note; more
   ELSE
