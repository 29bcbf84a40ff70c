--@fragmento vendas_cabecalho_filtros
       , :VENDAS P_VENDAS,
       :TRANSFERENCIA P_TRANSFERENCIA
