~ < a
? "a~b<c"
A ~ <B ~ <
