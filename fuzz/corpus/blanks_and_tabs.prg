x = 1   
  y = 2	 
	 IF x
   
    ;
      
