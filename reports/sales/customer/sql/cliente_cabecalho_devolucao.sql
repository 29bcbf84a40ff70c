--@fragmento cliente_cabecalho
, :VENDAS P_VENDAS,
:TRANSFERENCIA P_TRANSFERENCIA
