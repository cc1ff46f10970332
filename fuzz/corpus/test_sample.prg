* TEST.PRG - customer balance report
* A small program to try Vorn on: it has nested blocks, comments,
* a continuation line, one structure fault and one damaged byte.
SET TALK OFF
USE customer INDEX custname
STORE 0 TO m_total, m_count
DO WHILE .NOT. EOF()
IF balance > 0
STORE m_total + balance TO m_total
STORE m_count + 1 TO m_count
DO CASE
CASE type = 'R'
? 'Retail    ', name, balance
CASE type = 'W'
? 'Wholesale ', name, balance
OTHERWISE
? 'Other     ', name, balance
ENDCASE
ELSE
* Accounts in credit are flagged.
IF balance < 0
? 'Credit    ', name, balance
REPLACE flag WITH 'C',;
        checked WITH .T.
ENDIF
SKIP
ENDDO
TEXT
   Customer råport complete.
   Totals follow.
ENDTEXT
? 'Customers with a balance:', m_count
? 'Total balance:', m_total
CLOSE DATABASES
RETURN
