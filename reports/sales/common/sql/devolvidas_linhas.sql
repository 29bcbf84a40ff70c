-- The returned rows' columns from the weight on, their sources with the return reason, and the
-- returns-only filters of period, order and customer. Included at the WHERE's indentation.
      NVL(rvf.PESO_DEVOLVIDO, 0) PESO,
      'D' TIPO_DEVOLUCAO, 'DEVOLUÇÃO' DESCRICAO_TIPO,
      CASE WHEN :utiliza_quebra_motivo = 1 THEN NVL(md.DESCRICAO, 'DEVOLUÇÃO') END MOTIVO_DEVOLUCAO_BO,
      --@fragmento linha_custo_bruto
      NVL(rvf.COMISSAO, 0) * c.INDICE_CONVERSAO COMISSAO,
      --@fragmento linha_impostos_prazo
 --@fragmento fontes_moeda
 LEFT JOIN DRAVO_VEN.MOTIVO_DEVOLUCAO_VENDA md ON md.CODIGO_MOTIVO_DEVOLUCAO_VENDA = rvf.CODIGO_MOTIVO_DEVOLUCAO_VENDA
WHERE rvf.OPERACAO_CATEGORIA = 'D'
  AND (NVL(rvf.QUANTIDADE_DEVOLVIDA, 0) <> 0 OR NVL(rvf.PESO_DEVOLVIDO, 0) <> 0)
  --@fragmento filtros_periodo
  --@fragmento filtros_pedido_cliente
