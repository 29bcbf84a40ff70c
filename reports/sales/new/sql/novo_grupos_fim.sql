-- The end of the report level (see novo_grupos_inicio).
               ) s
         GROUP BY {{CHAVE_GRUPO}}) r
