-- The synthetic query by client: per client and product, with the client and whole-result totals,
-- each summed by a GROUP BY of the rows g and joined back to them.
--@valor CLIENTE_VENDA
rvf.CODIGO_CLIENTE
--@fim
--@valor CHAVE
s.DESCRICAO_CLIENTE, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE
--@fim
--@valor CHAVE_GRUPO
s.DESCRICAO_CLIENTE, s.CODIGO_PRODUTO, s.DESCRICAO_PRODUTO, s.UNIDADE
--@fim
--@fragmento novo_venda
WITH g AS (
           --@fragmento novo_grupos_inicio
           SELECT mm.*, mm.CODIGO_CLIENTE || ' - ' || mm.NOME_FANTASIA_CLIENTE DESCRICAO_CLIENTE FROM (
             --@fragmento novo_medidas
           ) mm
           --@fragmento novo_grupos_fim
          )
SELECT w.*,
       --@fragmento novo_unitarios NIVEL=CLIENTE ROTULO_LIQUIDA=UNI_CLIENTE ROTULO_CUSTO=UNI_CLIENTE
       CASE WHEN w.VENDA_BRUTA_CLIENTE = 0 THEN 0 ELSE w.APURACAO_CLIENTE / w.VENDA_BRUTA_CLIENTE * 100 END PERCENTUAL_LUCRO_CLIENTE,
       --@fragmento novo_totais_gerais
       CASE WHEN w.VENDA_BRUTA = 0 THEN 0 ELSE ROUND((w.TOTAL_VENDA_LIQUIDA - w.CUSTO_TOTAL) / w.VENDA_BRUTA * 100, 2) END PERCENTUAL_LUCRO,
       TO_CHAR(:AGRUPAR_FATURAMENTO) P_AGRUPAR_FATURAMENTO,
       --@fragmento novo_cabecalho
  FROM (SELECT g.*,
               tc.QUANTIDADE_CLIENTE, tc.PESO_CLIENTE, tc.VENDA_BRUTA_CLIENTE, tc.FRETE_CLIENTE, tc.COMISSAO_CLIENTE,
               tc.ICMS_CLIENTE, tc.STIPI_CLIENTE, tc.PIS_COFINS_CLIENTE, tc.DESCONTO_CLIENTE, tc.CUSTO_TOTAL_CLIENTE,
               tc.APURACAO_CLIENTE, tc.LUCRO_TOTAL_CLIENTE, tc.DESPESA_FIXA_CLIENTE, tc.DESPESAS_ACESSORIAS_CLIENTE,
               tc.TOTAL_VENDA_LIQUIDA_CLIENTE,
               t.*
          FROM g
         CROSS JOIN (SELECT
                            --@fragmento novo_somas_janela SOBRE= NIVEL=GERAL SOMA_LIQUIDA=VENDA_LIQUIDA_ITENS
                       FROM g) t
          JOIN (SELECT g.DESCRICAO_CLIENTE,
                       --@fragmento novo_somas_janela SOBRE= NIVEL=CLIENTE
                  FROM g
                 GROUP BY g.DESCRICAO_CLIENTE) tc
            ON tc.DESCRICAO_CLIENTE = g.DESCRICAO_CLIENTE) w
 ORDER BY w.DESCRICAO_CLIENTE, w.CODIGO_PRODUTO
