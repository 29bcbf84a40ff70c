-- Order and customer of sales and returns rows (a missing one counts as 0).
AND (:sequencial_pedido = 0 OR NVL(rvf.SEQUENCIAL_PEDIDO, 0) = :sequencial_pedido)
AND (:codigo_cliente = 0 OR NVL(rvf.CODIGO_CLIENTE, 0) = :codigo_cliente)
