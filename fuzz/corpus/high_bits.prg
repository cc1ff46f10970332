ABŠCD
ABCD
  IF x
ÁÁÁ
ABšCD
