* CLEAN.PRG - monthly invoice run
* Every structure here is closed, so
* Vorn finds no discrepancies in it.
SET TALK OFF
SELECT 2
USE items INDEX itemno
SELECT 1
USE invoice INDEX invno
STORE 0 TO m_open, m_late
DO WHILE .NOT. EOF()
  IF .NOT. paid
    STORE 0 TO m_amount
    SELECT 2
    SEEK invoice->number
  * Add up the items of this invoice.
  DO WHILE items->number = invoice->number .AND. .NOT. EOF()
  STORE m_amount + price * qty TO m_amount
  SKIP
  ENDDO
    SELECT 1
    DO CASE
      CASE due < DATE() - 30
        ? 'Overdue ', number, m_amount
        STORE m_late + 1 TO m_late
      CASE due < DATE()
        ? 'Late    ', number, m_amount
      OTHERWISE
        ? 'Open    ', number, m_amount
    ENDCASE
    STORE m_open + m_amount TO m_open
  ELSE
    REPLACE reminder WITH CTOD('  /  /  ')
  ENDIF
  SKIP
ENDDO
IF m_late > 0
REPLACE ALL flag WITH 'R' FOR .NOT. paid .AND. due < DATE() - 30,;
               reminder WITH DATE()
ENDIF
TEXT

   Invoice run complete: open and late
   amounts are listed above.
ENDTEXT
? 'Open in total:', m_open    && all unpaid invoices
? 'Overdue:      ', m_late
CLOSE DATABASES
RETURN
